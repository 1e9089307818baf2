@echo off
rem Brings the server down for the night
qxserv /down
