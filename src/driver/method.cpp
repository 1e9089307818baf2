// The diagnostic method is fixed when the program is built: 1 Auto, 0 Manual.
#include "driver/state.h"

#ifndef VRLDIAG_METHOD
#define VRLDIAG_METHOD 1
#endif
int16_t diagnosticMethod = VRLDIAG_METHOD;
