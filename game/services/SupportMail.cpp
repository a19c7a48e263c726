/*
 * Composes a mailto URL from facts about the machine and hands it to the system's URL opener. Send
 * checks the address first, because mailtoUrl inserts it unescaped, and reads the facts once, so
 * that the mail and the analytics property carry the same support id. Subject, body and escaping
 * depend on their arguments alone.
 */
#include "game/services/SupportMail.hpp"

#include "engine/core/Log.hpp"
#include "engine/net/Url.hpp"
#include "engine/platform/UrlOpener.hpp"
#include "engine/render/Window.hpp"
#include "game/common/LanguageHelper.hpp"
#include "game/net/NetworkUtils.hpp"
#include "game/services/StatisticsController.hpp"

#include <cctype>

namespace vb {

SupportMail::Facts SupportMail::Facts::current() {
    const NetworkUtils::DeviceFacts device = NetworkUtils::DeviceFacts::current();
    // Designated initialisers must keep the order in which Facts declares its fields.
    return {
        .productName = Window::Options{}.title,
        .deviceModel = device.deviceModel,
        .os = device.osVersion,
        .language = LanguageHelper::nameOf(LanguageHelper::systemLanguage()),
        .supportId = supportIdOf(StatisticsController::installationId()),
    };
}

std::string SupportMail::subject(const Facts& facts) {
    return "Feedback/Suggestion/" + facts.productName;
}

std::string SupportMail::body(const Facts& facts) {
    return "Please Enter your message here\n\n\n\n\n~~~~~~~~\n\nPlease Do Not Modify This\n\nModel: " +
           facts.deviceModel + "\n\nOS: " + facts.os + "\n\nLanguage: " + facts.language +
           "\n\nSupport ID: " + facts.supportId + "\n\n~~~~~~~~";
}

std::string SupportMail::escape(std::string_view text) {
    // A literal plus has to leave percentEncode as "%2B"; any "+" still found then stands for a
    // space and can be rewritten.
    std::string escaped = percentEncode(text);
    std::string out;
    out.reserve(escaped.size());
    for (const char c : escaped) {
        if (c == '+')
            out += "%20";
        else
            out += c;
    }
    return out;
}

std::string SupportMail::mailtoUrl(const std::string& email, const Facts& facts) {
    return "mailto:" + email + "?subject=" + escape(subject(facts)) + "&body=" + escape(body(facts));
}

std::string SupportMail::supportIdOf(std::string_view deviceId) {
    return std::string(deviceId.substr(0, 5));
}

bool SupportMail::isMailAddress(std::string_view email) {
    const auto at = email.find('@');
    // Refuses no "@", an empty local part and an empty domain; front() and back() below rely on
    // the domain having a character.
    if (at == std::string_view::npos || at == 0 || at + 1 >= email.size()) return false;
    if (email.find('@', at + 1) != std::string_view::npos) return false;
    for (const char c : email) {
        // std::isalnum is undefined for negative values, hence the cast. Bytes from 0x80 up are
        // refused whatever the locale says.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || !(std::isalnum(u) || c == '.' || c == '_' || c == '+' || c == '-' || c == '@'))
            return false;
    }
    const std::string_view domain = email.substr(at + 1);
    return domain.front() != '.' && domain.back() != '.' && domain.find("..") == std::string_view::npos;
}

bool SupportMail::Send(const std::string& email) {
    if (!isMailAddress(email)) {
        Log::error("the support address \"{0}\" is not a mail address; no mail is opened", email);
        return false;
    }
    const Facts facts = Facts::current();
    const std::string url = mailtoUrl(email, facts);
    Log::info("{0}", url);
    const bool opened = UrlOpener::open(url);
    // Set even when the mail did not open, and skipped when no analytics service is alive.
    if (StatisticsController* stats = StatisticsController::Instance.get())
        stats->SetUserProperty(std::string(kSupportIdProperty), facts.supportId);
    return opened;
}

} // namespace vb
