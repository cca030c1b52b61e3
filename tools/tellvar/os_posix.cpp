#include "os.h"

namespace tellvar {

void PrepareStandardOutput() {}

}  // namespace tellvar
