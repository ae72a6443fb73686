/*
 * Creates menus, submenus and items with their captions and object names, and returns them
 * unconnected; the header's templates call in here first and connect the signals afterwards.
 */
#include "ui/MenuItems.h"

#include <QMenuBar>

#include "ui/Bridge.h"

namespace qv::ui {

QMenu* AddMenu(QMenuBar& bar, const char* name, std::string_view caption) {
  QMenu* menu = bar.addMenu(ToQString(caption));
  menu->setObjectName(QLatin1String(name));
  // The entry in the bar is a separate QAction, which does not take over the menu's name.
  menu->menuAction()->setObjectName(QLatin1String(name));
  return menu;
}

QMenu* AddSubMenu(QMenu& menu, const char* name, std::string_view caption) {
  QMenu* submenu = menu.addMenu(ToQString(caption));
  submenu->setObjectName(QLatin1String(name));
  submenu->menuAction()->setObjectName(QLatin1String(name));
  return submenu;
}

QAction* NewMenuItem(QWidget& menu, const char* name, std::string_view caption,
                     const QKeySequence& shortcut) {
  auto* item = new QAction(ToQString(caption), &menu);
  item->setObjectName(QLatin1String(name));
  if (!shortcut.isEmpty()) {
    item->setShortcut(shortcut);
    // Qt's default context would limit the key to the window holding the menu.
    item->setShortcutContext(Qt::ApplicationShortcut);
  }
  menu.addAction(item);
  return item;
}

}  // namespace qv::ui
