// TEMPORARY STUB: structure conversion.
#include "support/cvt.h"
int16_t cvtData(const void*, void*, int16_t, const CvtField*, uint16_t, uint16_t) { return 0; }
int16_t cvtDataIP(void*, int16_t, int16_t, const CvtField*, uint16_t, uint16_t) { return 0; }
int16_t cvtp2u(const uint8_t*, uint8_t*, int16_t, const CvtField*, int16_t, int16_t*) { return 0; }
int16_t cvtu2p(const uint8_t*, uint8_t*, int16_t, const CvtField*, int16_t, int16_t*) { return 0; }
int cvtRegister(uint32_t, CvtConverter, int16_t, int) { return 0; }
int16_t cvtMode(uint16_t, uint16_t) { return 0; }
const CvtField cvtChar[1] = {}, cvtChars[1] = {}, cvtShort[1] = {}, cvtShorts[1] = {},
               cvtLong[1] = {}, cvtLongs[1] = {}, cvtFloat[1] = {}, cvtFloats[1] = {},
               cvtDouble[1] = {}, cvtDoubles[1] = {}, cvtText1[1] = {}, cvtText[1] = {},
               cvtText3[1] = {};
