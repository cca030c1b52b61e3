/* The library's version: read by the version resource and by the native
 * build's version block alike. */
#ifndef TVSDK_RESOURCES_VERSION_H
#define TVSDK_RESOURCES_VERSION_H

/* The four numbers and TVSDK_VERSION_TEXT hold the same version separately, and nothing here ties
   them together, so 1, 0, 6, 0 has to be changed in both places. */
#define TVSDK_VERSION_MAJOR 1
#define TVSDK_VERSION_MINOR 0
#define TVSDK_VERSION_PATCH 6
#define TVSDK_VERSION_BUILD 0
/* Fills both FileVersion and ProductVersion in TVSDK_VERSION_STRINGS, so the two entries cannot
   differ. */
#define TVSDK_VERSION_TEXT "1, 0, 6, 0"

#define TVSDK_VERSION_COMMENTS "This version supports Tellvar.dll up to version 1.7.2.4"
/* Goes into FileDescription, InternalName and OriginalFilename alike; a new library name needs
   just this one change to keep the three entries equal. */
#define TVSDK_VERSION_FILE_NAME "TellvarSDK.dll"
#define TVSDK_VERSION_COMPANY "Tellvar Instruments"
#define TVSDK_VERSION_PRODUCT "TellvarSDK"
#define TVSDK_VERSION_COPYRIGHT "Copyright (C) 2006 Tellvar Instruments"

/* Version block entries in one list: key, value. */
#define TVSDK_VERSION_STRINGS(X)                      \
  X("Comments", TVSDK_VERSION_COMMENTS)               \
  X("CompanyName", TVSDK_VERSION_COMPANY)             \
  X("FileDescription", TVSDK_VERSION_FILE_NAME)       \
  X("FileVersion", TVSDK_VERSION_TEXT)                \
  X("InternalName", TVSDK_VERSION_FILE_NAME)          \
  X("LegalCopyright", TVSDK_VERSION_COPYRIGHT)        \
  X("LegalTrademarks", "")                            \
  X("OriginalFilename", TVSDK_VERSION_FILE_NAME)      \
  X("PrivateBuild", "")                               \
  X("ProductName", TVSDK_VERSION_PRODUCT)             \
  X("ProductVersion", TVSDK_VERSION_TEXT)             \
  X("SpecialBuild", "")

#endif
