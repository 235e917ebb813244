// What libc++'s headers name of <stdlib.h>. None of it is defined.
#pragma once

extern "C" {
struct ldiv_t {
  long quot, rem;
};
struct lldiv_t {
  long long quot, rem;
};
ldiv_t ldiv(long, long);
lldiv_t lldiv(long long, long long);
}
