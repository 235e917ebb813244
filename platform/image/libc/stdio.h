// What libc++'s headers name of <stdio.h>. None of it is defined.
#pragma once

#define EOF (-1)

extern "C" int remove(const char*);
