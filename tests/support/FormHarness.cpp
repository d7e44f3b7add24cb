#include "FormHarness.h"

#include "LogView.h"
#include "ScanState.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cerrno>

std::optional<std::string> ScriptedDialogs::PickFolder(QWidget*) {
    ++PickerShown;
    if (FolderAnswers.empty())
        return std::nullopt;
    std::optional<std::string> answer = FolderAnswers.front();
    FolderAnswers.pop_front();
    return answer;
}

void ScriptedDialogs::ShowInformation(QWidget*, const QString& Text) {
    Information << Text;
    if (WhileBoxShown)
        WhileBoxShown();
}

void ScriptedDialogs::ShowError(QWidget*, const QString& Text) {
    Errors << Text;
    if (WhileBoxShown)
        WhileBoxShown();
}

int SortedListing::FindFirst(const std::string& Path, int Attr, TSearchRec& F) {
    ListedPaths.push_back(Path);
    m_names.clear();
    m_next = 0;
    TSearchRec real;
    for (int result = ::FindFirst(Path, Attr, real); result == 0; result = ::FindNext(real))
        m_names.push_back(real.Name);
    std::sort(m_names.begin(), m_names.end());
    return FindNext(F);
}

int SortedListing::FindNext(TSearchRec& F) {
    if (m_next == m_names.size())
        return ENOENT;
    F.Name = m_names[m_next++];
    if (AtEachEntry) {
        if (QThread::currentThread() == qApp->thread())
            AtEachEntry();
        else
            QMetaObject::invokeMethod(qApp, AtEachEntry, Qt::BlockingQueuedConnection);
    }
    return 0;
}

void SortedListing::FindClose(TSearchRec&) {
    m_names.clear();
}

FormHarness::FormHarness() {
    dir.clear();
    DirList->Clear();
    md5list->Clear();
}

FormHarness::~FormHarness() {
    dir.clear();
    DirList->Clear();
    md5list->Clear();
}

void FormHarness::Scan(const std::string& Folder) {
    Dialogs.FolderAnswers.push_back(Folder);
    Form.Button1Click();
}

QStringList FormHarness::Lines() const {
    QStringList lines;
    const LogDocument& log = Form.Memo1->Document();
    for (int64_t line = 0; line < log.LineCount(); ++line)
        lines << log.Line(line);
    return lines;
}

std::vector<std::string> FormHarness::Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < DirList->Count(); ++i)
        names.push_back((*DirList)[i]);
    return names;
}

std::vector<std::string> FormHarness::Digests() const {
    std::vector<std::string> digests;
    for (int i = 0; i < md5list->Count(); ++i)
        digests.push_back((*md5list)[i]);
    return digests;
}
