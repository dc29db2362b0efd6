// A dialog built from a template, with its controls as windows of the window table
// (internal).
#pragma once

#include <QDialog>
#include <QPointF>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/GuiWidgets.h"
#include "platform/window/DialogServices.h"
#include "platform/window/Dialogs.h"

namespace sv::detail {

class DialogWidget;

// Internal style bit: an Icon control that shows the stop sign instead of the program icon
// (message boxes).
inline constexpr uint32_t kStyleStopIcon = 0x80000000u;

// The window-table side of one control; the widget belongs to the dialog.
class ControlBackend final : public WidgetBackend {
  public:
    ControlBackend(DialogWidget& dialog, size_t index) : dialog_(dialog), index_(index) {}
    QWidget* Widget() override;
    void SetVisible(bool visible) override;
    void SetTitle(const std::string& title) override;
    void SetEnabled(bool enabled) override;
    void Activate() override;

  private:
    DialogWidget& dialog_;
    size_t index_;
};

struct DialogControlEntry {
    DialogControl control;  // as the template gave it
    int group = 0;          // radio-button group (a new one starts at each CS_GROUP)
    WindowHandle handle = 0;
    QWidget* widget = nullptr;
    std::unique_ptr<ControlBackend> backend;
};

class DialogWidget final : public QDialog, public WidgetBackend {
  public:
    DialogWidget(const DialogTemplate& dialogTemplate, QWidget* parent, DialogProc procedure,
                 WindowHandle owner);
    ~DialogWidget() override;

    // 0 when the window table had no room.
    WindowHandle Handle() const { return handle_; }
    const std::string& Name() const { return name_; }
    DialogProc Procedure() const { return procedure_; }

    // Sends a message to the dialog procedure (through the window table).
    intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void Notify(int id, uint32_t code);

    void End(intptr_t result);
    bool Ended() const { return ended_; }
    intptr_t Result() const { return result_; }
    // The run is over: later EndDialog calls (from WM_DESTROY) change nothing.
    void Finish() { finished_ = true; }

    DialogControlEntry* Control(int id);
    DialogControlEntry* ControlAt(size_t index) { return &controls_[index]; }
    size_t ControlCount() const { return controls_.size(); }
    // Sets a control's text the way the program does: an edit box reports EN_CHANGE.
    void SetControlText(DialogControlEntry& entry, const std::string& text);
    std::string ControlText(const DialogControlEntry& entry) const;
    // Radio buttons: checks `entry` and clears the others of its group.
    void CheckInGroup(DialogControlEntry& entry);
    void FocusFirstControl();

    // True while the program (not the user) changes a control: no notifications then.
    bool ProgramChanging() const { return programChanging_ > 0; }
    class ProgramChange {
      public:
        explicit ProgramChange(DialogWidget& dialog) : dialog_(dialog) {
            ++dialog_.programChanging_;
        }
        ~ProgramChange() { --dialog_.programChanging_; }
        ProgramChange(const ProgramChange&) = delete;
        ProgramChange& operator=(const ProgramChange&) = delete;

      private:
        DialogWidget& dialog_;
    };

    // Dialog units to pixels, from the dialog font's metrics.
    QRect ToPixels(int x, int y, int width, int height) const;

    // WindowBackend
    QWidget* Widget() override { return this; }
    void SetVisible(bool visible) override;
    void SetTitle(const std::string& title) override;
    void SetEnabled(bool enabled) override;
    void Activate() override;
    void Detach() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void accept() override;

  private:
    void BuildControls(const DialogTemplate& dialogTemplate);
    void PressEnter();

    WindowHandle handle_ = 0;
    std::string name_;
    DialogProc procedure_;
    std::vector<DialogControlEntry> controls_;
    double baseX_ = 0;
    double baseY_ = 0;
    bool ended_ = false;
    bool finished_ = false;
    intptr_t result_ = 0;
    int programChanging_ = 0;
};

// The running dialog of a handle (the dialog's own or one of its controls'), or nullptr.
DialogWidget* DialogOf(WindowHandle window);
// The control entry of a control handle, or nullptr.
DialogControlEntry* ControlOf(WindowHandle control);

// Builds a control's widget and connects its notifications (DialogControls.cpp).
QWidget* CreateControlWidget(DialogWidget& dialog, DialogControlEntry& entry, const QRect& area);
// Limits what the user can type into a single-line edit box (0 = no limit).
bool SetEditLimit(QWidget* edit, int maxChars);
// The text a static shows for a template text ("&&" is one "&"; mnemonics are dropped when
// there is no control to jump to).
QString DisplayText(const std::string& text, bool keepMnemonic);

// After a modal run over `owner`: the keyboard goes back to the owner (a control's dialog),
// or to `previous` when there is no owner; the window gets WM_SETFOCUS.
void ReturnFocusAfterModal(WindowHandle owner, WindowHandle previous);
// Horizontal and vertical dialog base units of a font, in pixels.
QPointF DialogBaseUnits(const QFont& font);

}  // namespace sv::detail
