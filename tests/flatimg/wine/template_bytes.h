// The dialog template as the resource must hold it, built field by field.
#pragma once

#include <string>

std::string expectedDialogTemplate();
