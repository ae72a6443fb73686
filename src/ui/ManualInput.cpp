#include "ui/ManualInput.h"

#include "text/texts.h"
#include "ui/Bridge.h"
#include "ui/Fonts.h"

TfmManualInput::TfmManualInput(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmManualInput"));
  setWindowTitle(qv::ui::ToQString(qv::texts::kManualInputCaption));
  setFont(qv::ui::WindowFont());
  move(284, 209);
  resize(612, 480);
}
