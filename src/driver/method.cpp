// The diagnostic method is fixed when the program is built: 1 Auto, 0 Manual.
#include "driver/run.h"

#ifndef VRLDIAG_METHOD
#define VRLDIAG_METHOD 1
#endif
const DiagnosticMethod builtMethod = static_cast<DiagnosticMethod>(VRLDIAG_METHOD);
