#pragma once
// WebView2.h asks for EventToken.h; MinGW-w64 spells the header in lower case.
#include <eventtoken.h>
