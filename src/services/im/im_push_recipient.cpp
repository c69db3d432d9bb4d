#include "services/im/im_push_recipient.h"
