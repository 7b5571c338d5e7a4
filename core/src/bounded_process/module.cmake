korvale_module(bounded_process LAYER kits DEPS base platform)
