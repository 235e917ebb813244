// Named by libc++'s character traits, and never used.
#pragma once

struct mbstate_t {};
