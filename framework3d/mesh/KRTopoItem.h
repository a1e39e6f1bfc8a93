#pragma once
struct KRTopoItem { int type = 0; int index = -1; };
