#pragma once

// The product's name and version and the maker's name and web address, as
// the build hands them in (the compile definitions of
// cmake/BrakIdentity.cmake). They are the very values the plug-in identity is
// made from; the toolkit never asks the processor for them.
#if ! defined (BRAK_PRODUCT_NAME) || ! defined (BRAK_VERSION_STRING) || ! defined (BRAK_COMPANY_NAME) \
    || ! defined (BRAK_VENDOR_URL) || ! defined (BRAK_VENDOR_DOMAIN)
 #error "The toolkit needs the product identity definitions (BRAK_IDENTITY_DEFINITIONS) from the build"
#endif

namespace qw::identity
{
    inline constexpr const char* productName = BRAK_PRODUCT_NAME;
    inline constexpr const char* version = BRAK_VERSION_STRING;
    inline constexpr const char* makerName = BRAK_COMPANY_NAME;
    inline constexpr const char* siteAddress = BRAK_VENDOR_URL;
    inline constexpr const char* siteDomain = BRAK_VENDOR_DOMAIN;
} // namespace qw::identity
