// Deployment settings: addresses, the support telephone and the update server's
// access belong to the deployment, not to config.ini. Each is read from the
// environment at every use, so a deployment (or a test) overrides it without
// rebuilding; the built-in default stands when the variable is unset.
#pragma once

#include <string>

namespace voz {

// The value of the deployment setting `name` (e.g. "VOZTRAMA_CRM_API_URL").
// Unknown names are a programming error and throw std::out_of_range.
std::string deployment_setting(const std::string &name);

// True when the variable `name` is set in the environment (even to "").
bool deployment_setting_given(const std::string &name);

}  // namespace voz
