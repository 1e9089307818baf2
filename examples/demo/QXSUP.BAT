@echo off
rem Starts the Lantern Cove server
cd \LANTERN
qxserv /auto
