// Anchor of the shared library: the exports themselves come from the core,
// linked in whole.
namespace tv {
extern const char kLibraryName[] = "TellvarSDK";
}
