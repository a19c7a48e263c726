#pragma once
// SupportMail: the contact mail of the settings panel. It opens the player's
// mail program on a new mail to the support address, with a subject and a
// body that carry what support needs to know about the machine (model,
// system, language and the support id), through the system's URL opener:
// never a shell.
//
//   SupportMail::Send(Settings::current().supportMail());
//
// The support id is the first five characters of the device identifier,
// which on the desktop is the installation's random id
// (StatisticsController::installationId): nothing personal. It is also set
// as the analytics user property "s_id", so a mail can be matched with the
// events of the same installation.

#include <string>
#include <string_view>

namespace vb {

class SupportMail {
public:
    SupportMail() = delete;

    static constexpr std::string_view kSupportIdProperty = "s_id";

    // What the mail says about this machine.
    struct Facts {
        std::string productName; // the game's name
        std::string deviceModel;
        std::string os;
        std::string language; // the system language's name ("English")
        std::string supportId;
        static Facts current();
    };

    // Opens the mail to `email`; false (logged) when the address is not a
    // plain mail address or the system cannot open the mail.
    static bool Send(const std::string& email);

    // --- The parts, named for tests ---
    static std::string subject(const Facts& facts);
    static std::string body(const Facts& facts);
    // Percent-escaped, with every "+" of the escaped text written "%20", so
    // that no mail program reads a space as "+" or the other way round.
    static std::string escape(std::string_view text);
    // "mailto:" + email + "?subject=" + escaped subject + "&body=" + escaped body.
    static std::string mailtoUrl(const std::string& email, const Facts& facts);
    // The first 5 characters of the identifier (all of a shorter one).
    static std::string supportIdOf(std::string_view deviceId);
    // A plain address: a local part and a domain of letters, digits and
    // ". _ + -" around one "@"; nothing that could add a header to the mail.
    static bool isMailAddress(std::string_view email);
};

} // namespace vb
