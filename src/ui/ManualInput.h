// The manual entry window: values typed against a list of all items.
#pragma once

#include <QDialog>

class TfmManualInput : public QDialog {
  Q_OBJECT

 public:
  explicit TfmManualInput(QWidget* parent = nullptr);
};
