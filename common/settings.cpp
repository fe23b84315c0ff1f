/*
 * Answers a setting by name from a fixed table of defaults and the process environment, where a
 * set variable wins over the table. The table is also the list of accepted names: both functions
 * look the name up there before they ask the environment, so an unlisted name throws even when a
 * variable of that name exists.
 */
#include "settings.hpp"

#include <cstdlib>
#include <map>
#include <stdexcept>

namespace voz {
namespace {

// The update server's password and the update public key have no default:
// the code holds no secret, and without a key no download may replace the program.
const std::map<std::string, std::string> &defaults() {
    // Built on the first call and kept until the process ends, so the reference to an entry taken
    // by deployment_setting stays valid.
    static const std::map<std::string, std::string> table = {
        {"VOZTRAMA_CRM_API_URL", "https://api.forcemanager.com/api/v4"},
        {"VOZTRAMA_CRM_WEB_URL", "https://web.forcemanager.net/#/"},
        {"VOZTRAMA_DIRECTORY_URL", "https://empresite.eleconomista.es"},
        {"VOZTRAMA_CHAT_URL", "https://wa.me"},
        {"VOZTRAMA_WEBSITE_CHAT_URL", "http://wa.me"},
        {"VOZTRAMA_SEARCH_URL", "https://www.google.com"},
        {"VOZTRAMA_NETWORK_URL", "https://www.linkedin.com"},
        {"VOZTRAMA_URL_WEBAPI", "https://web.forcemanager.net/#/settings/api"},
        {"VOZTRAMA_URL_WEBGITHUB", "https://voztrama.example/ayuda"},
        {"VOZTRAMA_URL_WEBREMOTE", "https://voztrama.example/descargas/callcenter.msi"},
        {"VOZTRAMA_URL_WEBPLAY", "https://voztrama.example/android/zizeveRavad"},
        {"VOZTRAMA_URL_YOUTUBE", "https://voztrama.example/videos/api-forcemanager"},
        {"VOZTRAMA_URL_YOUTUBE2", "https://voztrama.example/videos/enlace-android"},
        {"VOZTRAMA_URL_WEBMARKET", "https://voztrama.example/marketplace/integraciones"},
        {"VOZTRAMA_MAKER_URL", "https://voztrama.example"},
        {"VOZTRAMA_SUPPORT_PHONE", "+34 900 000 000"},
        {"VOZTRAMA_UPDATE_HOST", ""},
        {"VOZTRAMA_UPDATE_USER", ""},
        {"VOZTRAMA_UPDATE_PASSWORD", ""},
        {"VOZTRAMA_UPDATE_PUBLIC_KEY", ""},
    };
    return table;
}

}  // namespace

std::string deployment_setting(const std::string &name) {
    const std::string &fallback = defaults().at(name);
    const char *value = std::getenv(name.c_str());
    // Set but empty still counts as set: with VOZTRAMA_CHAT_URL="" the result is "", not the
    // default address.
    return value ? std::string(value) : fallback;
}

bool deployment_setting_given(const std::string &name) {
    // The entry itself is not needed; at() is called for the std::out_of_range it throws on an
    // unlisted name.
    defaults().at(name);
    return std::getenv(name.c_str()) != nullptr;
}

}  // namespace voz
