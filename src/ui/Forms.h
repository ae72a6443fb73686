// The program's five windows, each created once at start in this order and
// reached through its single instance.
#pragma once

class QApplication;
class TfmMain;
class TfmDataBase;
class TfmEditItem;
class TfmManualInput;
class TfmInputData;

extern TfmMain* fmMain;
extern TfmDataBase* fmDataBase;
extern TfmEditItem* fmEditItem;
extern TfmManualInput* fmManualInput;
extern TfmInputData* fmInputData;

namespace qv::ui {

// Application-wide set-up: the title, Qt's Japanese translation whatever the
// system locale, the window font.
void SetUpApplication(QApplication& application);

// Creates the five windows in order; DestroyForms removes them again.
void CreateForms();
void DestroyForms();

}  // namespace qv::ui
