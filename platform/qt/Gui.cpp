// The Qt application behind the windows: presenters, input, waiting and waking.
#include "platform/qt/Gui.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <vector>

#include "platform/qt/GuiWidgets.h"
#include "platform/qt/HelpWindow.h"
#include "platform/qt/KeyTracker.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtGlyphSource.h"
#include "platform/qt/WindowPresenter.h"
#include "platform/window/GuiServices.h"
#include "platform/window/LoopWait.h"
#include "platform/window/Window.h"

namespace sv {
namespace detail {
namespace {

// Keeps the held-key table right for key events that go to dialogs (Ctrl held while OK is
// clicked counts); the presenters track their own keys.
class SvApplication final : public QApplication {
  public:
    SvApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    // Presenters are left out because they track their own keys.
    bool notify(QObject* receiver, QEvent* event) override {
        // Events reach the window object first and then the widget: track them once, at
        // the widget.
        if (IsInput(event->type()) && receiver->isWidgetType() &&
            dynamic_cast<WindowPresenter*>(receiver) == nullptr) {
            Track(event);
        }
        return QApplication::notify(receiver, event);
    }

  private:
    static bool IsInput(QEvent::Type type) {
        return type == QEvent::KeyPress || type == QEvent::KeyRelease ||
               type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
    }

    static void Track(QEvent* event) {
        switch (event->type()) {
            case QEvent::KeyPress:
                TrackKeyPress(*static_cast<QKeyEvent*>(event));
                break;
            case QEvent::KeyRelease:
                // Auto-repeat releases are skipped so that a key held down is not recorded as
                // released while it repeats.
                if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
                    TrackKeyRelease(*static_cast<QKeyEvent*>(event));
                }
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
                // Mouse clicks update only the modifier state, so a modifier held during a click
                // is counted.
                TrackModifiers(static_cast<QMouseEvent*>(event)->modifiers());
                break;
            default:
                break;
        }
    }
};

class QtGuiServices final : public GuiServices {
  public:
    QtGuiServices() : dispatcher_(QAbstractEventDispatcher::instance()) {
        timeout_.setSingleShot(true);
        timeout_.setTimerType(Qt::PreciseTimer);
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double rate = screen != nullptr ? screen->refreshRate() : 0.0;
        // A refresh rate below 10 Hz, or none, is taken as 60 Hz: a period of about 16.7 ms.
        const double hertz = rate >= 10.0 ? rate : 60.0;
        refreshPeriod_ =
            std::chrono::duration_cast<PacingTime>(std::chrono::duration<double>(1.0 / hertz));
    }

    Point ScreenSize() override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            // Without a screen a 640 by 480 size is reported.
            return Point{640, 480};
        }
        const QSize size = screen->geometry().size();
        return Point{size.width(), size.height()};
    }

    Point CursorPos() override {
        const QPoint position = QCursor::pos();
        return Point{position.x(), position.y()};
    }

    void SetCursorPos(Point position) override { QCursor::setPos(position.x, position.y); }

    void ProcessEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }

    void WaitForEvents(std::optional<SteadyTime> deadline) override {
        if (deadline) {
            const auto left = *deadline - std::chrono::steady_clock::now();
            // Whole milliseconds, rounded up: waking a little late beats spinning early.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            // A deadline already passed gets one round of events without waiting.
            if (ms <= 0) {
                ProcessEvents();
                return;
            }
            // The delay is capped at 1,000,000 ms so it fits the int the timer takes; the timer's
            // expiry ends the wait below.
            timeout_.start(static_cast<int>(std::min<long long>(ms, 1'000'000)));
        }
        dispatcher_->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Stopped so that a timer still running cannot end the next wait early.
        timeout_.stop();
    }

    // Ends a WaitForEvents that is blocked in the dispatcher.
    void Wake() override { dispatcher_->wakeUp(); }

    // The earliest time any presenter next wants to present, or nothing when none has a time.
    std::optional<SteadyTime> PresentChangedWindows(SteadyTime now) override {
        std::optional<SteadyTime> next;
        for (WindowPresenter* presenter : presenters_) {
            next = Earliest(next, presenter->PresentIfDue(now));
        }
        return next;
    }

    PacingTime RefreshPeriod() const { return refreshPeriod_; }
    void Add(WindowPresenter* presenter) { presenters_.push_back(presenter); }
    void Remove(WindowPresenter* presenter) { std::erase(presenters_, presenter); }

  private:
    QAbstractEventDispatcher* dispatcher_;
    QTimer timeout_;
    PacingTime refreshPeriod_{};
    std::vector<WindowPresenter*> presenters_;
};

// Created by StartGui and deleted by StopGui.
SvApplication* application = nullptr;
QtGuiServices* services = nullptr;
QtGlyphSource* glyphSource = nullptr;

// A presenter for a top-level window, known to the services until it goes.
WindowBackend* CreatePresenter(WindowHandle handle) {
    const WindowRecord* record = FindWindow(handle);
    QWidget* ownerWidget = record != nullptr ? WidgetOf(record->owner) : nullptr;
    // A presenter's parent is its owner's widget, when the owner has one.
    auto* presenter = new WindowPresenter(handle, ownerWidget, services->RefreshPeriod());
    services->Add(presenter);
    // The presenter leaves the services' list when it is destroyed; the check covers a presenter
    // destroyed after the services are gone.
    QObject::connect(presenter, &QObject::destroyed, [presenter] {
        if (services != nullptr) {
            services->Remove(presenter);
        }
    });
    return presenter;
}

bool DisplayAvailable(int argc, char** argv) {
    // A display is assumed when the program is given a -platform argument or one of these
    // environment variables is set.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "-platform") {
            return true;
        }
    }
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void AttachPresenters() {
    // Top-level windows made before the GUI started get their presenters here, with their stored
    // geometry and visibility; windows that already have a backend are skipped.
    for (WindowHandle handle : AllWindows()) {
        WindowRecord* record = FindWindow(handle);
        if (record->kind != WindowKind::TopLevel || record->backend != nullptr) {
            continue;
        }
        record->backend = CreatePresenter(handle);
        record->backend->SetGeometry(record->rect);
        if (record->visible) {
            record->backend->SetVisible(true);
        }
    }
}

void DetachPresenters() {
    std::vector<WindowPresenter*> presenters;
    for (WindowHandle handle : AllWindows()) {
        WindowRecord* record = FindWindow(handle);
        // The records' backend pointers are cleared first so that no record refers to a presenter
        // that is about to be deleted.
        if (auto* presenter = dynamic_cast<WindowPresenter*>(record->backend)) {
            record->backend = nullptr;
            presenters.push_back(presenter);
        }
    }
    // An owner's widget would delete its owned windows' widgets with it: part them first.
    for (WindowPresenter* presenter : presenters) {
        presenter->setParent(nullptr);
    }
    for (WindowPresenter* presenter : presenters) {
        delete presenter;
    }
}

}  // namespace

void RaiseWindow(QWidget& window) {
    // Worked out once; raising is skipped on the offscreen and minimal platforms.
    static const bool canRaise = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                                 QGuiApplication::platformName() != QLatin1String("minimal");
    if (canRaise) {
        window.raise();
    }
}

QWidget* WidgetOf(WindowHandle window) {
    const WindowRecord* record = FindWindow(window);
    if (record == nullptr) {
        return nullptr;
    }
    // nullptr when the window's backend is not a widget backend.
    auto* backend = dynamic_cast<WidgetBackend*>(record->backend);
    return backend != nullptr ? backend->Widget() : nullptr;
}

}  // namespace detail

bool StartGui(int& argc, char** argv) {
    // A second call succeeds without doing anything; it fails when another Qt application object
    // exists or no display is found.
    if (detail::application != nullptr) {
        return true;
    }
    if (QCoreApplication::instance() != nullptr || !detail::DisplayAvailable(argc, argv)) {
        return false;
    }
    detail::application = new detail::SvApplication(argc, argv);
    // The application stays running when its last window closes.
    detail::application->setQuitOnLastWindowClosed(false);
    detail::services = new detail::QtGuiServices();
    // The factory is set before AttachPresenters, and the services are installed only after the
    // presenters exist.
    detail::SetTopLevelBackendFactory(&detail::CreatePresenter);
    detail::AttachPresenters();
    detail::SetGui(detail::services);
    detail::InstallDialogServices(&qtdialogs::QtDialogServices());
    detail::glyphSource = new detail::QtGlyphSource();
    InstallGlyphSource(detail::glyphSource);
    return true;
}

bool GuiRunning() {
    return detail::Gui() != nullptr;
}

void SetApplicationIcon(const std::string& path) {
    if (detail::application == nullptr) {
        return;
    }
    QIcon icon(QString::fromStdString(path));
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
    }
}

void StopGui() {
    if (detail::application == nullptr) {
        return;
    }
    // Takes things down roughly in the reverse order of StartGui.
    detail::CloseHelpWindow();
    InstallGlyphSource(nullptr);
    delete detail::glyphSource;
    detail::glyphSource = nullptr;
    detail::InstallDialogServices(nullptr);
    detail::SetGui(nullptr);
    detail::SetTopLevelBackendFactory(nullptr);
    // The presenters are deleted while the services still exist, so each one's destroyed handler
    // can take it off the list.
    detail::DetachPresenters();
    delete detail::services;
    detail::services = nullptr;
    delete detail::application;
    detail::application = nullptr;
}

}  // namespace sv
