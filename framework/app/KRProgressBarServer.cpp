#include "KRProgressBarServer.h"

KRProgressBar KRProgressBarServer::m_curPBar;
