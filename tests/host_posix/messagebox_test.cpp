// Message boxes on the terminal: answers from standard input, the default
// button at its end, scripted answers first, every box recorded.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/posix/windows/cursor_record.h"
#include "host/posix/terminal/interrupt.h"
#include "host/posix/posix_host.h"
#include "popup_double.h"
#include "support.h"

using namespace host;

namespace {

struct Shown {
    std::vector<int> answers;
    std::string output;
};

constexpr char kAnswersMark[] = "\n#answers#";  // the child's answers follow this

struct Box {
    const char* text;
    host::UINT style;
    bool interrupted = false;  // Ctrl+C comes just before the box
    HWND owner = nullptr;
};

// An owner window for boxes shown while the dialog is open.
HWND const kDialog = reinterpret_cast<HWND>(0x1234);

// Everything the child writes to `fd` until it ends, which must be with 0.
std::string CollectFromChild(pid_t child, int fd) {
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<size_t>(n));
    close(fd);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return all;
}

// Shows the boxes in a child process whose standard input holds `input`;
// the answers and what the child printed.
Shown ShowOnConsole(const std::string& input, const std::vector<Box>& boxes) {
    Shown shown;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return shown;
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        std::string answers;
        for (const Box& box : boxes) {
            if (box.interrupted) {
                host::posix::CatchInterrupts();
                raise(SIGINT);
            }
            answers += static_cast<char>(
                host::MessageBox(box.owner, box.text, "Kelvor Self-Extractor", box.style));
        }
        std::fflush(stdout);
        dup2(2, 1);  // the answers travel apart from the boxes' text
        if (write(out[1], kAnswersMark, sizeof kAnswersMark - 1) < 0 ||
            write(out[1], answers.data(), answers.size()) < 0)
            _exit(2);
        _exit(0);
    }
    close(in[0]);
    close(out[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) ADD_FAILURE();
    close(in[1]);  // the end of input
    const std::string all = CollectFromChild(child, out[0]);
    const size_t mark = all.rfind(kAnswersMark);
    if (mark == std::string::npos) return shown;
    shown.output = all.substr(0, mark);
    for (char c : all.substr(mark + sizeof kAnswersMark - 1)) shown.answers.push_back(c);
    return shown;
}

constexpr host::UINT kCancelQuestion = host::MB_YESNO | host::MB_ICONQUESTION | host::MB_DEFBUTTON2;

TEST(MessageBoxConsole, AnswersByLetterOrNumber) {
    const Shown shown = ShowOnConsole("n\nJ\n2\na\n1\n", {{"Frage", host::MB_YESNO},
                                                          {"Frage", host::MB_YESNO},
                                                          {"Datei wird verwendet", host::MB_OKCANCEL},
                                                          {"Weiter?", host::MB_YESNOCANCEL},
                                                          {"Info", host::MB_OK}});
    EXPECT_EQ(shown.answers,
              (std::vector<int>{host::IDNO, host::IDYES, host::IDCANCEL, host::IDCANCEL, host::IDOK}));
}

TEST(MessageBoxConsole, DefaultButtonOnEmptyLineAndAtEndOfInput) {
    const Shown shown = ShowOnConsole(
        "\nx\n", {{"Abbrechen ?", kCancelQuestion},  // empty line
                  {"Abbrechen ?", host::MB_YESNO},   // "x" is no button: asked again, then the end
                  {"Abbrechen ?", kCancelQuestion},
                  {"Fehler", host::MB_OK | host::MB_ICONERROR}});
    EXPECT_EQ(shown.answers, (std::vector<int>{host::IDNO, host::IDYES, host::IDNO, host::IDOK}));
}

TEST(MessageBoxConsole, CtrlCIsEscape) {
    // Escape is Cancel where there is one and OK alone; a Yes/No box has no
    // Escape and asks again, here answered by the line "j".
    const Shown shown = ShowOnConsole("j\n", {{"Datei wird verwendet", host::MB_OKCANCEL, true},
                                              {"\xC3\x9C"
                                               "berschreiben?",
                                               host::MB_YESNOCANCEL, true},
                                              {"Fehler", host::MB_ICONERROR, true},
                                              {"Abbrechen ?", kCancelQuestion, true}});
    EXPECT_EQ(shown.answers, (std::vector<int>{host::IDCANCEL, host::IDCANCEL, host::IDOK, host::IDYES}));
}

// What the boxes shown by `body` wrote to standard error (input and output
// closed); the body runs in a child process.
std::string StandardErrorOf(const std::function<void()>& body) {
    int err[2];
    if (pipe(err) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err[1], 2);
        close(err[0]);
        body();
        std::fflush(stderr);
        _exit(0);
    }
    close(err[1]);
    return CollectFromChild(child, err[0]);
}

TEST(MessageBoxConsole, FailureMessagesAreReportedOnStandardError) {
    // What the entry reports when an automatic run fails: the boxes with the
    // error icon, each once, with their paths as Linux paths where the box
    // came from the open dialog.
    unsetenv("KELVORSFX_DRIVE_C");
    const std::string reported = StandardErrorOf([] {
        auto show = [](HWND owner, const char* text, host::UINT style) {
            host::MessageBox(owner, text, "Kelvor Self-Extractor", style);
        };
        show(nullptr, "Kelvor Self-Extractor-Dateikopf ung\xC3\xBCltig.", host::MB_ICONERROR);
        show(kDialog, "Unzip-Vorgang abbrechen ?", kCancelQuestion);
        show(kDialog, "1 Dateien erfolgreich mit Unzip entpackt", host::MB_OK);
        show(kDialog,
             "Fehler beim Schreiben von C:\\TMP\\X.TXT. M\xC3\xB6gliche Ursache: Datentr\xC3\xA4ger voll.",
             host::MB_ICONERROR);
        host::posix::ReportFailuresOnStandardError();
        host::posix::ReportFailuresOnStandardError();  // nothing new
    });
    EXPECT_EQ(reported,
              "Kelvor Self-Extractor: Kelvor Self-Extractor-Dateikopf ung\xC3\xBCltig.\n"
              "Kelvor Self-Extractor: Fehler beim Schreiben von /TMP/X.TXT. M\xC3\xB6gliche Ursache: "
              "Datentr\xC3\xA4ger voll.\n");
}

TEST(MessageBoxConsole, PrintsTitleTextAndButtonsInUtf8) {
    const Shown shown = ShowOnConsole("", {{"Datei C:\\TMP\\m\xC3\xA4rz.txt wird \xC3\xBC"
                                            "bersprungen",
                                            host::MB_YESNO, false, kDialog}});
    EXPECT_NE(shown.output.find("Kelvor Self-Extractor"), std::string::npos);
    EXPECT_NE(shown.output.find("Datei /TMP/märz.txt wird übersprungen"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("Ja [J]"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("Nein [N]"), std::string::npos) << shown.output;
}

TEST(MessageBoxConsole, BoxWithoutOwnerShowsItsTextAsStored) {
    // The start-up message, shown before the dialog, is the file author's
    // text: a backslash or a drive in it stays as written.
    unsetenv("KELVORSFX_DRIVE_C");
    const Shown shown = ShowOnConsole("", {{"Version 2\\3 (C:\\Programme)", host::MB_OK}});
    EXPECT_NE(shown.output.find("\nVersion 2\\3 (C:\\Programme)\n"), std::string::npos) << shown.output;
    const std::string reported = StandardErrorOf([] {
        host::MessageBox(nullptr, "Fehler in C:\\Daten", "Kelvor Self-Extractor", host::MB_ICONERROR);
        host::posix::ReportFailuresOnStandardError();
    });
    EXPECT_EQ(reported, "Kelvor Self-Extractor: Fehler in C:\\Daten\n");
}

TEST(MessageBoxSeam, ScriptedAnswersComeFirstAndEveryBoxIsRecorded) {
    host::seam::Reset();
    host::seam::PushMessageBoxAnswer(host::IDYES);
    HWND owner = reinterpret_cast<HWND>(0x1234);
    test::popups = test::PopupCounts();
    EXPECT_EQ(host::MessageBox(owner, "Abbrechen ?", "Kelvor Self-Extractor", kCancelQuestion), host::IDYES);
    EXPECT_EQ(test::popups.entered, 1);  // the box was a popup over its owner, and is gone
    EXPECT_EQ(test::popups.owner, owner);
    EXPECT_EQ(test::popups.open, 0);
    ASSERT_EQ(host::seam::MessageBoxes().size(), 1u);
    const host::seam::MessageBoxRecord& box = host::seam::MessageBoxes()[0];
    EXPECT_EQ(box.owner, owner);
    EXPECT_EQ(box.text, "Abbrechen ?");
    EXPECT_EQ(box.caption, "Kelvor Self-Extractor");
    EXPECT_EQ(box.style, kCancelQuestion);
    host::seam::Reset();
    EXPECT_TRUE(host::seam::MessageBoxes().empty());
}

TEST(Cursor, SetCursorKeepsTheStandardPointerId) {
    HCURSOR wait = host::LoadCursor(nullptr, host::IDC_WAIT);
    HCURSOR arrow = host::LoadCursor(nullptr, host::IDC_ARROW);
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(wait, arrow);
    host::SetCursor(arrow);
    EXPECT_EQ(host::SetCursor(wait), arrow);
    EXPECT_EQ(host::posix::CurrentCursorId(), host::IDC_WAIT);
    host::SetCursor(nullptr);
    EXPECT_EQ(host::posix::CurrentCursorId(), 0);
}

}  // namespace
