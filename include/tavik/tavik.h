// The whole public API in one include.
#pragma once
#include "tavik/camera.h"
#include "tavik/config_value.h"
#include "tavik/device_info.h"
#include "tavik/discovery.h"
#include "tavik/event.h"
#include "tavik/family4xx.h"
#include "tavik/mail.h"
#include "tavik/picture.h"
#include "tavik/status.h"
#include "tavik/version.h"
