// The value dialog of manual entry.
#pragma once

#include <QDialog>

class TfmInputData : public QDialog {
  Q_OBJECT

 public:
  explicit TfmInputData(QWidget* parent = nullptr);
};
