#pragma once

#include <string>
#include <string_view>

namespace qimo::updater {

inline constexpr std::string_view kInsecureEndpointMessage =
    "The configured updater endpoint must use a secure protocol like `https`.";

// What an endpoint URL may ask about the running installation.
struct EndpointValues {
  std::string current_version;
  std::string target;
  std::string arch;
  std::string bundle_type;
};

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}}: the percent-encoded
// forms (%7B%7B...%7D%7D) first, then the literal ones.
std::string fill_placeholders(std::string url, const EndpointValues& values);

// True for an absolute https URL (scheme compared without regard to case).
bool is_https_url(std::string_view url);

// The last segment of a URL's path, percent-decoded, without query or fragment: the name a
// download saves under ("setup-1.0.2.exe" for "https://u.example/p/setup-1.0.2.exe?x=1").
std::string url_file_name(std::string_view url);

}  // namespace qimo::updater
