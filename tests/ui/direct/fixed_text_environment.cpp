// Every test of this program lays text out with the fixed-metric engine.
#include "support/fixed_text_environment.h"
