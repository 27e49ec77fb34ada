// The binary interface of libpelmo: everything a runtime needs in order to call it.
#pragma once

#include "pelmo/call_read4.h"
#include "pelmo/image.h"
#include "pelmo/sampler.h"
#include "pelmo/signatures.h"
#include "pelmo/tables.h"
#include "pelmo/vectors.h"
