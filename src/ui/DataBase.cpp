#include "ui/DataBase.h"

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"

TfmDataBase::TfmDataBase(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("fmDataBase"));
  setWindowTitle(qv::ui::ToQString(qv::texts::kDataBaseCaption));
  setFont(qv::ui::WindowFont());
  move(231, 173);
  resize(696, 480);
}
