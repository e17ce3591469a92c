// Opens the skin archive carried by the executable and registers the custom
// controls with the UI kit's control factory.
#pragma once

void SetupSkinResources();
void TermSkinResources();
