/*
 * Turns a caught exception into the one-line text of the error box: it is thrown again to learn
 * its type, put into words, escaped by DisplayText and closed by FullStopAdded.
 */
#include "ui/lines/ErrorBoxText.h"

#include "core/removal/AsideFolderTakenError.h"
#include "core/removal/FolderChangedError.h"
#include "core/removal/StorageGoneError.h"
#include "core/scan/ThreadsRefusedError.h"
#include "platform/FileErrors.h"
#include "ui/lines/DisplayText.h"
#include "ui/lines/UserTexts.h"

#include <string>

namespace {

// The program's own failures are put into words here; any other exception says what it is.
std::string MessageOf(const std::exception& Error) {
    if (const auto* file = dynamic_cast<const FileError*>(&Error))
        return FileErrorText(*file);
    if (const auto* folder = dynamic_cast<const FolderChangedError*>(&Error))
        return FolderChangedText(*folder);
    if (const auto* taken = dynamic_cast<const AsideFolderTakenError*>(&Error))
        return AsideFolderTakenText(*taken);
    if (const auto* gone = dynamic_cast<const StorageGoneError*>(&Error))
        return StorageGoneText(*gone);
    if (dynamic_cast<const ThreadsRefusedError*>(&Error))
        return ThreadsRefusedText();
    return Error.what();
}

std::string MessageOf(const std::exception_ptr& Error) {
    // An exception_ptr gives no direct access to what it holds, so the exception is thrown again;
    // Error must not be null.
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& error) {
        return MessageOf(error);
    } catch (...) {
        return UnexpectedErrorText();
    }
}

} // namespace

QString FullStopAdded(const QString& Message) {
    // back() needs at least one character, so emptiness is tested first.
    if (!Message.isEmpty() && Message.back().unicode() > u'.')
        return Message + QLatin1Char('.');
    return Message;
}

QString ErrorBoxText(const std::exception_ptr& Error) {
    // The stop is judged on the escaped text: a message that ended in a newline now ends in a hex
    // digit and gets one.
    return FullStopAdded(DisplayText(MessageOf(Error)));
}
