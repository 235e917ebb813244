// The five lines at the top of the front page, which say what machine this is.
#pragma once

#include "hii/form_set.h"

// Rewrites the banner's strings in the front page's package list.
Result<> UpdateBanner(FormSet& Page);
