#pragma once
// The product's names, the documents shipped beside the program, the lookup of the
// program's own version and the two rules derived from a version. Nothing here keeps state:
// every function looks at the file system afresh, and anything it cannot read gives absent.

#include "ostravel/literal.h"

namespace ostravel::product {

inline constexpr char PRODUCT_NAME[] = "Ostravel";
inline constexpr char APP_NAME[] = "Ostravel ZB310 AT Configuration Tool";
inline constexpr char APP_SHORT_NAME[] = "ZB310 Config Tool";
inline constexpr char BUNDLE_IDENTIFIER[] = "com.mqt.ostravel.zb310-config-tool";
inline constexpr char DISTRIBUTION[] = "ostravel-gui-tool";
inline constexpr char COPYRIGHT[] = "Copyright © 2025 MQT. All rights reserved.";
inline constexpr char NOTICES_FILE[] = "THIRD-PARTY-NOTICES.txt";
inline constexpr char VERSION_FILE[] = "version.txt";
inline constexpr char AT_SPEC_FILE[] = "Ostravel-ZB310-AT-Command-Spec.pdf";
// A build suffix after the release number: a short or full commit id, maybe marked dirty.
inline constexpr char BUILD_SUFFIX[] = "-[0-9a-f]{7,40}(?:-dirty)?";

namespace detail {
inline constexpr auto FILE_TOKEN_CHARS =
    literal::replaced(literal::chars(APP_SHORT_NAME), ' ', '-');
inline constexpr auto GUIDE_FILE_CHARS =
    literal::joined(FILE_TOKEN_CHARS, literal::chars("-User-Guide.pdf"));
}  // namespace detail

// APP_SHORT_NAME with its blanks as hyphens, for file names.
inline constexpr const char* FILE_TOKEN = detail::FILE_TOKEN_CHARS.data();
inline constexpr const char* GUIDE_FILE = detail::GUIDE_FILE_CHARS.data();

}  // namespace ostravel::product
