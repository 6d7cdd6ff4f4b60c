#include "app/model/version.h"
