/*
 * Turns a caught exception into the text of an error box, preferring the message nested deepest,
 * where the cause lies, to those wrapped around it.
 */
#include "ErrorText.h"

#include "DisplayText.h"

#include <string>

namespace {

std::string InnermostMessage(const std::exception_ptr& Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& error) {
        try {
            std::rethrow_if_nested(error);
        } catch (...) {
            // An inner exception with an empty message is passed over for the outer one's; one
            // that is no std::exception still counts, as "Erreur inattendue".
            const std::string inner = InnermostMessage(std::current_exception());
            if (!inner.empty())
                return inner;
        }
        return error.what();
    } catch (...) {
        return "Erreur inattendue";
    }
}

} // namespace

QString FullStopAdded(const QString& Message) {
    if (!Message.isEmpty() && Message.back().unicode() > u'.')
        return Message + QLatin1Char('.');
    return Message;
}

QString ErrorBoxText(const std::exception_ptr& Error) {
    return FullStopAdded(DisplayText(InnermostMessage(Error)));
}
