// The database editor window. It holds the item database, which lives for
// the whole run.
#pragma once

#include <QMainWindow>

#include "database/item_database.h"

class TfmDataBase : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfmDataBase(QWidget* parent = nullptr);

  // The item database: every route reads it, the file commands and the
  // editor change it.
  qv::ItemDatabase Items;
};
