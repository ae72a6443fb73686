/*
 * Gives the dialog its object name, caption, font, place and size, with no parent unless one is
 * passed.
 */
#include "ui/EditItem.h"

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"

TfmEditItem::TfmEditItem(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmEditItem"));
  setWindowTitle(qv::ui::ToQString(qv::texts::kEditItemCaption));
  setFont(qv::ui::WindowFont());
  move(750, 249);
  resize(217, 330);
}
