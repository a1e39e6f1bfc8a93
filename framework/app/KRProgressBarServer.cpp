/*
 * Defines the one shared default progress bar, constructed during static initialization.
 */
#include "framework/app/KRProgressBarServer.h"

KRProgressBar KRProgressBarServer::m_curPBar;
