#pragma once

#include "BmpPicture.h"
#include "Dialogs.h"
#include "FontSettings.h"
#include "UGenOzmel.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <memory>

class FileChooser;
class FontChooser;
class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;
class TextEditCommands;
class TTEZFormatStringGrid;

// The test editor: the test's name, the questions table beside the picture of the question on
// show, the answer variants of that question, the command buttons and a status line. It owns the
// one test that the program edits for its whole run.
//
// The tables are bound to the test: the questions table has one row per question (row N is
// question N), the answers table one row per variant of the question on show. A table with
// nothing to show keeps one placeholder row whose number cell holds 0. Edits live in the tables
// until StoreQuest writes the question on show back into the test; every move of the selection in
// the questions table does that before it shows the question selected.
class TFrTestEdit : public QWidget
{
    Q_OBJECT

public:
    explicit TFrTestEdit(QWidget *parent = nullptr);
    ~TFrTestEdit() override;

    TozmTest &Test() { return *m_test; }
    const TozmTest &Test() const { return *m_test; }
    // The test has changed since it was last loaded, created, saved or rolled back.
    bool Modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    // The 1-based number of the question whose variants fill the answers table; 0: none.
    int ShownQuest() const { return m_shownQuest; }

    int QuestRowCount() const;
    int AnswerRowCount() const;
    int CurrentQuest() const;
    int CurrentAnswer() const;

    void ShowQuest(int number);
    void FillAnswers(int number);
    void StoreQuest(int number);
    void SelectAnswerRow(int row);
    void UpdateStatus();
    void FitPicture();

    void EnableEditing();
    void DisableEditing();
    void MarkModified();

    // Fills the questions table anew from the test and shows question 1, or the placeholder rows
    // when the test has no question; nothing of what the tables held before is stored.
    void refillFromTest();
    // Takes what the open cell editors of both tables hold into their cells.
    void finishCellEdits();
    // Takes every edit of the question on show, open cell editors included, into the test, so that
    // Test() holds what the teacher sees (for a copy of the test being edited, for instance).
    void storeEdits();

    // The question about unsaved changes: Yes, No or Cancel.
    Dialogs::Button AskSaveChanges();
    // Stores the question on show and, when the test has changed, asks whether to save it first;
    // false when the teacher cancels or the save does not happen.
    bool leaveCurrentTest();
    // Whether a save tells that its file cannot be created; the close request keeps it to itself.
    enum class CreateFailure { Shown, Dropped };
    // Stores the question on show and writes the test to its file, asking for a file name when it
    // has none; true when the test was written. A failure is shown in a box, a file that cannot be
    // created as `createFailure` says.
    bool SaveTest(CreateFailure createFailure = CreateFailure::Shown);
    void ClearEditor();
    void EditTestName();
    // Each table's rows fit one line of its font.
    void AdjustRowHeights();

    void Ac_NewTestExecute();
    void Ac_LoadTestExecute();
    // The open command once its file is chosen: a failed load shows its message, the tables show
    // what the load left in the test, and the test is no longer marked as changed.
    void loadTestFile(const QString &path);
    void Ac_SaveTestExecute();
    void Ac_SaveAsExecute();
    void Ac_EditTestNameExecute();
    void Ac_RollbackExecute();
    void Ac_LoadPictureExecute();
    void Ac_DeletePictureExecute();
    void Ac_FontTuneExecute();
    void Ac_AddQuestExecute();
    void Ac_DelQuestExecute();
    void Ac_q_upExecute();
    void Ac_q_downExecute();
    void Ac_AddAnswerExecute();
    void Ac_DelAnswerExecute();
    void Ac_a_upExecute();
    void Ac_a_downExecute();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The parts and the commands, each with its object name; outside the frame they are found by it.
    QLabel *const LabelTN; // the test's name
    QWidget *const Panel2; // question area
    QSplitter *const Splitter2; // between the questions table and the picture pane
    TTEZFormatStringGrid *const sg_q; // questions table
    QLabel *const Panel3; // picture pane; its text is the caption shown without a picture
    QLabel *const Image1; // the shown question's picture, stretched to its own size
    QSplitter *const Splitter1; // between the question area and the answer area
    QWidget *const Panel4; // answer area
    QWidget *const Panel1; // answers table and status line
    TTEZFormatStringGrid *const sg_a; // answers table
    QLabel *const Label1; // status line
    QWidget *const Panel5; // command buttons
    QPushButton *const BitBtn1; // add a question
    QPushButton *const BitBtn2; // delete a question
    QPushButton *const BitBtn3; // add a variant
    QPushButton *const BitBtn4; // delete a variant
    QPushButton *const BitBtn5; // save
    QToolButton *const SpeedButton1; // question up
    QToolButton *const SpeedButton2; // question down
    QToolButton *const SpeedButton3; // variant up
    QToolButton *const SpeedButton4; // variant down
    QFrame *const Bevel1; // separates the question buttons from the answer buttons

    QActionGroup *AcList1;
    QAction *Ac_LoadTest;
    QAction *Ac_NewTest;
    QAction *Ac_FontTune;
    QAction *Ac_AddQuest;
    QAction *Ac_DelQuest;
    QAction *Ac_q_up;
    QAction *Ac_q_down;
    QAction *Ac_AddAnswer;
    QAction *Ac_DelAnswer;
    QAction *Ac_a_up;
    QAction *Ac_a_down;
    QAction *Ac_SaveTest;
    QAction *Ac_SaveAs;
    QAction *Ac_EditTestName;
    QAction *Ac_Rollback;
    QAction *Ac_LoadPicture;
    QAction *Ac_DeletePicture;
    QAction *EditUndo1;
    QAction *EditCut1;
    QAction *EditCopy1;
    QAction *EditPaste1;
    QAction *EditDelete1;
    QAction *EditSelectAll1;

    QList<QIcon> ImgList; // the command icons, from the strip "bmapsGeneral"
    QMenu *PMenuQuest; // context menu of the name, the questions table and the picture
    QMenu *PMstand; // context menu of the text editors

    FileChooser *ODialog; // opens a test
    FileChooser *SDialog; // saves a test under a name
    FileChooser *OPD; // chooses a picture
    FontChooser *FontDialog1; // chooses the tables' font

    // The select handler of the questions table runs only while it is attached; the frame's own
    // moves of the selection detach it for their duration.
    class SelectHandlerDetached;

    void createLayout();
    void createCommands();
    void createMenus();
    void createButtons();
    void setUpTables();
    QAction *addCommand(const QString &name, const QString &category, const QString &caption,
        const QString &hint, const QKeySequence &shortcut, int image = -1);

    void sg_qSelectCell(int column, int row);
    void sg_aSelectCell(int column, int row);
    void sg_qSetEditText();
    // The best points of the answers table as the shown question's "М.балл".
    void showMaxPoints();
    void Panel1Resize();
    void Panel3Resize();

    TTEZFormatStringGrid *gridEditedBy(QObject *editor) const;
    void editorLostFocus(TTEZFormatStringGrid *grid, Qt::FocusReason reason);
    // Enter takes what a one-line cell editor holds and stays on the cell; Up and Down take it and
    // move to the row above or below.
    bool confirmLineEdit(TTEZFormatStringGrid *grid, QKeyEvent *key);
    // A printable key on a cell opens its editor and arrives in it as the first character typed.
    bool startEditWithKey(TTEZFormatStringGrid *grid, QKeyEvent *key);

    void reportResult(TResultCode code);
    void applyTablesFont(const QFont &font);

    void setQuestPlaceholder();
    void setAnswerPlaceholder();
    void showPicture(const BmpPicture &picture);
    void moveQuestRow(int from, int to);
    void moveAnswerRow(int from, int to);

    std::unique_ptr<TozmTest> m_test;
    bool m_modified = false;
    int m_shownQuest = 0;
    bool m_selectHandlerAttached = true;
    bool m_editingEnabled = false;
    bool m_fillingAnswers = false; // the frame itself writes many rows of the answers table
    BmpPicture m_picture; // what Image1 shows, a copy of the question's own
    TextEditCommands *m_textCommands = nullptr;
    FontPreference m_font; // the tables' font with the colour and character set it was stored with
};
