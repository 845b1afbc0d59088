# A small layer table for the include check's own tests.
set(VANTREL_ALLOWED_core "")
set(VANTREL_ALLOWED_headset core)
set(VANTREL_ALLOWED_feature core headset)
set(VANTREL_ALLOWED_other core)
set(VANTREL_ALLOWED_headset_simulated core headset)
set(VANTREL_FOLDER_headset_simulated headset/simulated)
set(VANTREL_ALLOWED_backends core headset headset_simulated)
