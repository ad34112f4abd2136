// The toolkit's standard error box and the guard that every event handler
// runs under: an error that escapes a handler ends that handler, is shown in
// the box, and the program goes on with its state as it was at that step.
#pragma once

#include <string>
#include <string_view>
#include <utility>

// The text the box shows: the message with a full stop appended when its
// last character sorts after ".". On UTF-8 this is a test of the last byte:
// every byte of a non-ASCII character is 0x80 or more, so the last byte is
// above 0x2E exactly when the last code point (or UTF-16 code unit) is.
std::string ErrorBoxText(std::string_view message);

class QMessageBox;
class QString;

// The answers to "save the changes?": 保存 / 不保存 / 取消.
enum class TSaveAnswer { Save, DontSave, Cancel };

// Where errors, the program's own modal messages and its questions go. The
// default shows a modal box (caption "Velumio", owned by and centred on the
// main window, at least as wide as its caption; the error icon and one OK
// button for errors); tests put a recorder in its place.
class IErrorReporter {
public:
    virtual ~IErrorReporter() = default;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // A reporter that cannot ask answers 取消, which loses nothing.
    virtual TSaveAnswer AskSave(const std::string& /*text*/) { return TSaveAnswer::Cancel; }
};

// Installs a reporter (nullptr restores the modal box) and returns the one
// it replaces.
IErrorReporter* SetErrorReporter(IErrorReporter* reporter);

// Shows message, through ErrorBoxText, in the current reporter.
void ReportError(std::string_view message);

// The toolkit's ShowMessage: the text exactly as given, in a modal box with
// one "确定" button; returns when the user has closed it.
void ShowMessage(std::string_view text);

// Asks the question with 保存 / 不保存 / 取消 in the current reporter.
TSaveAnswer AskSave(std::string_view text);

// The box the default reporter shows, not yet shown: caption "Velumio",
// owned by the main form (centred on it when shown), wide enough for the
// caption. The caller adds the buttons.
QMessageBox* NewMessageBox(int icon, const QString& text);

// Runs an event handler; EVelumioError and every other std::exception are
// reported instead of escaping into the event loop.
template <class Handler>
void Guarded(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}
