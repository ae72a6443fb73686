// The item dialog, reused for every add and change of an item.
#pragma once

#include <QDialog>

class TfmEditItem : public QDialog {
  Q_OBJECT

 public:
  explicit TfmEditItem(QWidget* parent = nullptr);
};
