/*
 * Names the value dialog and sets its font, place and size.
 */
#include "ui/InputData.h"

#include "ui/Fonts.h"

TfmInputData::TfmInputData(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmInputData"));
  setFont(qv::ui::WindowFont());
  move(192, 114);
  resize(197, 149);
}
