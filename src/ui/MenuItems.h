// Menus built one way: a menu or an item is created, named, captioned and
// connected in one call. The name is the object name that tests find it by.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <string_view>

class QMenuBar;

namespace qv::ui {

// A menu of `bar`; the menu and its entry in the bar both carry `name`.
QMenu* AddMenu(QMenuBar& bar, const char* name, std::string_view caption);

// The same, with `on_open` run each time the menu is about to open.
template <class Receiver, class Handler>
QMenu* AddMenu(QMenuBar& bar, const char* name, std::string_view caption, Receiver* receiver,
               Handler on_open) {
  QMenu* menu = AddMenu(bar, name, caption);
  QObject::connect(menu, &QMenu::aboutToShow, receiver, on_open);
  return menu;
}

// A submenu of `menu`, shown as an item of it; the submenu and that item both
// carry `name`.
QMenu* AddSubMenu(QMenu& menu, const char* name, std::string_view caption);

// An item of `menu` (a menu, a context menu or a menu bar); choosing it runs
// `handler` of `receiver` (a member function or a callable). A `shortcut`
// works while any window of the program is active, but not under a modal
// one: the main menu's keys also act from the database editor.
QAction* NewMenuItem(QWidget& menu, const char* name, std::string_view caption,
                     const QKeySequence& shortcut);

template <class Receiver, class Handler>
QAction* AddMenuItem(QWidget& menu, const char* name, std::string_view caption, Receiver* receiver,
                     Handler handler, const QKeySequence& shortcut = {}) {
  QAction* item = NewMenuItem(menu, name, caption, shortcut);
  QObject::connect(item, &QAction::triggered, receiver, handler);
  return item;
}

}  // namespace qv::ui
