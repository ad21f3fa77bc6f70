// ZELK_ADDRESS_SANITIZER is defined in builds with the address sanitizer (and its leak checker),
// where allocators hand every request to malloc and programs free everything they made.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZELK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELK_ADDRESS_SANITIZER 1
#endif
#endif
