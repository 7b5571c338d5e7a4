korvale_module(session LAYER runtime DEPS base json model crypto platform http store logbooks cty hamlib hamlib_io wsjtx network sync discovery lookup catalog qrz confirmation_match pairing)
