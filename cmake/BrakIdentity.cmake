# The product's identity: one place for every value the deliverables and
# the editor show. Nothing reads these from the processor at run time.
set(BRAK_PRODUCT_NAME    "Brak")
set(BRAK_VERSION         "${PROJECT_VERSION}")
set(BRAK_COMPANY_NAME    "Quenwick")
set(BRAK_VENDOR_URL      "https://quenwick.com")
set(BRAK_VENDOR_DOMAIN   "quenwick.com")
set(BRAK_MANUFACTURER_CODE "Qnwk")
set(BRAK_PLUGIN_CODE     "Brk1")
set(BRAK_CLAP_ID         "com.quenwick.brak")
set(BRAK_DESCRIPTION     "A blown speaker cone: it only rattles when it is loud, and hangs on after the note.")

# Compile definitions for code that shows the identity (editor base, about
# panel, CLAP descriptor).
set(BRAK_IDENTITY_DEFINITIONS
    BRAK_PRODUCT_NAME="${BRAK_PRODUCT_NAME}"
    BRAK_VERSION_STRING="${BRAK_VERSION}"
    BRAK_COMPANY_NAME="${BRAK_COMPANY_NAME}"
    BRAK_VENDOR_URL="${BRAK_VENDOR_URL}"
    BRAK_VENDOR_DOMAIN="${BRAK_VENDOR_DOMAIN}")
